-- Hook of the installation, run by the dictionary import after loading a new
-- dictionary. Optional: without it the import warns and goes on. Here it does
-- nothing.
SET TERM ^ ;
CREATE FUNCTION CARGAPERSONALIZADO RETURNS INTEGER
AS
BEGIN
    RETURN 0;
END^
SET TERM ; ^
COMMIT;
