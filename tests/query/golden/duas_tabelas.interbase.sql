select (PED.NUMPED) as COLUNA0, 
       (CLI.NOMCLI) as COLUNA1, 
       (PED.VALTOT) as COLUNA2
from CLIENTES CLI 
      left join PEDIDOS PED  ON (CLI.CODCLI = PED.CODCLI)
     
where (CLI.NOMCLI is null or not(upper(CLI.NOMCLI) like CAST('Z%' AS VARCHAR(2)) escape '!')) 
and PED.VALTOT between 10 and 100000
and (PED.DATPED >= cast('01/01/2000 00:00:00' as timestamp) and PED.DATPED < cast('01/01/2101 00:00:00' as timestamp))
and PED.STATUS <> CAST('C' AS VARCHAR(1))
order By 1 ASC, CLI.CODCLI ASC