select (PED.NUMPED) as COLUNA0, 
       (COALESCE(PED.VALTOT, 5)) as COLUNA1
from PEDIDOS PED 
     