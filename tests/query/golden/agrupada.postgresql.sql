select (CLI.NOMCLI)::varchar(60) as COLUNA0, 
       SUM(COALESCE(PED.VALTOT,0)) as COLUNA1, COUNT(*)::integer AS coluna2, COUNT(DISTINCT PED.NUMPED)::integer AS coluna3
from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI)
     
group by  CLI.NOMCLI
order By 1 ASC NULLS FIRST