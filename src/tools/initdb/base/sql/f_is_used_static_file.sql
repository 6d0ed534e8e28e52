create function {{.AppSchemaName}}.f_is_used_static_file(@fileId varchar(100))
returns bit
{{.WithEncryption}}
as
begin
    -- A scalar function cannot run dynamic SQL, so the installer writes one test
    -- per application table that has a static_file_id column.
{{.StaticFileChecks}}
    return 0
end
