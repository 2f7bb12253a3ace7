select (PED.NUMPED) as COLUNA0, 
       (CLI.NOMCLI) as COLUNA1, 
       (COALESCE(PED.VALTOT,0)) as COLUNA2
from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI)
     
where (CLI.NOMCLI is null or not(upper(CLI.NOMCLI) like 'Z%' escape '!')) 
and PED.VALTOT between 10 and 100000
and (PED.DATPED >= '2000/01/01 00:00:00' and PED.DATPED < '2101/01/01 00:00:00')
and PED.STATUS <> 'C'
order By 1 ASC, CLI.CODCLI ASC