-- The staff of one position of a shop (1 managers, 0 clerks) as a JSON array text of
-- {"id","code","name"} in user order, only users the ERP knows; null when the shop has nobody in
-- that position. One user per statement: a select that appends to a variable row by row has no
-- defined result (the test engine keeps its last row only).
create function {{.AppSchemaName}}.f_shop_staffs_json(@shop_id varchar(100), @position int)
returns nvarchar(max)
{{.WithEncryption}}
as
begin
    if not exists (select 1 from {{.AppSchemaName}}.shop_user with (nolock) where shop_id = @shop_id and position = @position)
        return null
    declare @list nvarchar(max), @user varchar(100), @name nvarchar(100)
    while 1 = 1
    begin
        select top 1 @user = x.user_id, @name = cast(r.UserName as nvarchar(100))
        from {{.AppSchemaName}}.shop_user x with (nolock)
        inner join dbo.[Right] r with (nolock) on r.UserNo = x.user_id
        where x.shop_id = @shop_id and x.position = @position and (@list is null or x.user_id > @user)
        order by x.user_id
        if @@rowcount = 0 break
        set @list = isnull(@list + N',', N'') + N'{"id":"' + {{template "json_text" "cast(@user as nvarchar(100))"}}
            + N'","code":"' + {{template "json_text" "cast(@user as nvarchar(100))"}}
            + N'","name":"' + {{template "json_text" "isnull(@name, N'')"}} + N'"}'
    end
    return N'[' + isnull(@list, N'') + N']'
end
