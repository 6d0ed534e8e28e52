create function dbo.f_current_database()
returns varchar(100)
{{.WithEncryption}}
as
begin
    declare @name varchar(100)
    select top 1 @name = d.name
    from master..sysdatabases d
    inner join master..sysprocesses p on p.dbid = d.dbid
    where p.spid = @@spid
    return @name
end
