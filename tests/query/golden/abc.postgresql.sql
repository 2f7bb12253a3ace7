select sum(PED.VALTOT) as QV_TOT_ABC
 from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI) 
;
select (CLI.NOMCLI)::varchar(60) as COLUNA0, SUM(PED.VALTOT) as COLUNA1
,
CAST(Sum(PED.VALTOT) AS DOUBLE PRECISION) * 100 / CAST(1234.5 AS DOUBLE PRECISION) as coluna2,
'C'::VARCHAR(1) as coluna3,
0 as QV_PART_REL,
0 as SEQUEN
,
count(*) as coluna4
 from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI) 
group by  CLI.NOMCLI