select (PED.NUMPED) as COLUNA0, 
       (CLI.NOMCLI) as COLUNA1, 
       (NVL(PED.VALTOT,0)) as COLUNA2
from "CLIENTES" CLI,
     "PEDIDOS" PED
where CLI.CODCLI = PED.CODCLI(+)

and (CLI.NOMCLI is null or not(upper(CLI.NOMCLI) like 'Z%' escape '!')) 
and PED.VALTOT between 10 and 100000
and PED.DATPED between TO_DATE('01/01/2000 00:00:00', 'MM/DD/YYYY HH24:MI:SS') and TO_DATE('12/31/2100 23:59:59', 'MM/DD/YYYY HH24:MI:SS')
and PED.STATUS <> 'C'
order By 1 ASC