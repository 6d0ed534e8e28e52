-- The roles of a user that exist, as a JSON array text of {"id","name"} in id order; null when none
-- does. One role per statement: a select that appends to a variable row by row has no defined
-- result (the test engine keeps its last row only).
create function {{.AppSchemaName}}.f_user_roles_json(@user_id varchar(100))
returns nvarchar(max)
{{.WithEncryption}}
as
begin
    declare @list nvarchar(max), @role nvarchar(256), @name nvarchar(max)
    while 1 = 1
    begin
        select top 1 @role = x.role_id, @name = p.name
        from {{.AppSchemaName}}.ztuser_role x with (nolock)
        inner join {{.AppSchemaName}}.perm_role p with (nolock) on p.id = x.role_id
        where x.user_id = @user_id and (@list is null or x.role_id > @role)
        order by x.role_id
        if @@rowcount = 0 break
        set @list = isnull(@list + N',', N'') + N'{"id":"' + {{template "json_text" "@role"}}
            + N'","name":"' + {{template "json_text" "isnull(@name, N'')"}} + N'"}'
    end
    return N'[' + @list + N']'
end
