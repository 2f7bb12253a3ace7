select (FIL.NOMFIL)::varchar(40) as COLUNA0, COUNT(DISTINCT PRO.CODPRO)::integer AS coluna1
from FILIAIS FIL 
      inner join  ESTOQUE EST ON (FIL.CODFIL = EST.CODFIL) inner join PRODUTOS PRO  ON (EST.CODPRO = PRO.CODPRO)
     
where (PRO.ATIVO = 'T')
group by  FIL.NOMFIL