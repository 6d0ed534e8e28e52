-- The shops of a user, as a JSON array text of {"id","name"} with the ERP customer names; null
-- without memberships. Double quotes inside ids and names are escaped, nothing else.
create function {{.AppSchemaName}}.f_user_shops_json(@user_id varchar(100))
returns nvarchar(max)
{{.WithEncryption}}
as
begin
    declare @list nvarchar(max)
    select @list = isnull(@list + N',', N'') + N'{"id":"' + replace(cast(x.shop_id as nvarchar(100)), N'"', N'\"')
        + N'","name":"' + replace(isnull(c.Customer_Na, N''), N'"', N'\"') + N'"}'
    from {{.AppSchemaName}}.shop_user x with (nolock)
    left join dbo.Customer c with (nolock) on c.Customer_ID = x.shop_id
    where x.user_id = @user_id
    return N'[' + @list + N']'
end
