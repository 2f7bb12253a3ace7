-- Hook of the installation after a dictionary import; the import does not
-- call it on Oracle. Here it does nothing.
CREATE OR REPLACE FUNCTION CARGAPERSONALIZADO RETURN NUMBER
IS
BEGIN
    RETURN 0;
END;
/
