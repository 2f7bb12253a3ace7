select sum(PED.VALTOT) as QV_TOT_ABC
 from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI) 
;
select (CLI.NOMCLI) as COLUNA0, SUM(PED.VALTOT) as COLUNA1
,
Sum(PED.VALTOT) * 100 / 1234.5 as COLUNA2,
'C' as COLUNA3,
0 as QV_PART_REL,
0 as SEQUEN
,
count(*) as COLUNA4
 from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI) 
group by  CLI.NOMCLI