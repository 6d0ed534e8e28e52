-- The staff of one position of a shop (1 managers, 0 clerks) as a JSON array text of
-- {"id","code","name"}, only users the ERP knows; null when the shop has nobody in that position.
-- Backslashes (nchar(92), written as the escape u005c) and double quotes inside the values are
-- escaped, so that every name decodes.
create function {{.AppSchemaName}}.f_shop_staffs_json(@shop_id varchar(100), @position int)
returns nvarchar(max)
{{.WithEncryption}}
as
begin
    if not exists (select 1 from {{.AppSchemaName}}.shop_user with (nolock) where shop_id = @shop_id and position = @position)
        return null
    declare @list nvarchar(max)
    select @list = isnull(@list + N',', N'') + N'{"id":"'
        + replace(replace(cast(x.user_id as nvarchar(100)), nchar(92), nchar(92) + N'u005c'), N'"', nchar(92) + N'"')
        + N'","code":"' + replace(replace(cast(x.user_id as nvarchar(100)), nchar(92), nchar(92) + N'u005c'), N'"', nchar(92) + N'"')
        + N'","name":"' + replace(replace(isnull(cast(r.UserName as nvarchar(100)), N''), nchar(92), nchar(92) + N'u005c'), N'"', nchar(92) + N'"') + N'"}'
    from {{.AppSchemaName}}.shop_user x with (nolock)
    inner join dbo.[Right] r with (nolock) on r.UserNo = x.user_id
    where x.shop_id = @shop_id and x.position = @position
    return N'[' + isnull(@list, N'') + N']'
end
