-- The shops of a user, as a JSON array text of {"id","name"} with the ERP customer names, in shop
-- order; null without memberships. One shop per statement: a select that appends to a variable row
-- by row has no defined result (the test engine keeps its last row only).
create function {{.AppSchemaName}}.f_user_shops_json(@user_id varchar(100))
returns nvarchar(max)
{{.WithEncryption}}
as
begin
    declare @list nvarchar(max), @shop varchar(100), @name nvarchar(max)
    while 1 = 1
    begin
        select top 1 @shop = x.shop_id, @name = c.Customer_Na
        from {{.AppSchemaName}}.shop_user x with (nolock)
        left join dbo.Customer c with (nolock) on c.Customer_ID = x.shop_id
        where x.user_id = @user_id and (@list is null or x.shop_id > @shop)
        order by x.shop_id
        if @@rowcount = 0 break
        set @list = isnull(@list + N',', N'') + N'{"id":"' + {{template "json_text" "cast(@shop as nvarchar(100))"}}
            + N'","name":"' + {{template "json_text" "isnull(@name, N'')"}} + N'"}'
    end
    return N'[' + @list + N']'
end
