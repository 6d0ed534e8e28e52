-- The roles of a user that exist, as a JSON array text of {"id","name"}; null when none does.
-- Double quotes inside ids and names are escaped, nothing else.
create function {{.AppSchemaName}}.f_user_roles_json(@user_id varchar(100))
returns nvarchar(max)
{{.WithEncryption}}
as
begin
    declare @list nvarchar(max)
    select @list = isnull(@list + N',', N'') + N'{"id":"' + replace(cast(x.role_id as nvarchar(100)), N'"', N'\"')
        + N'","name":"' + replace(isnull(p.name, N''), N'"', N'\"') + N'"}'
    from {{.AppSchemaName}}.ztuser_role x with (nolock)
    inner join {{.AppSchemaName}}.perm_role p with (nolock) on p.id = x.role_id
    where x.user_id = @user_id
    return N'[' + @list + N']'
end
