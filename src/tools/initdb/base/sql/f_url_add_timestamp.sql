create function {{.AppSchemaName}}.f_url_add_timestamp(@url varchar(500))
returns varchar(500)
{{.WithEncryption}}
as
begin
    declare @s varchar(500), @now datetime, @days int, @ts bigint
    set @s = rtrim(isnull(@url, ''))
    if @s = ''
        return ''
    if charindex('_ts=', @s) > 0
        return @s

    -- Seconds since 1970-01-01 08:00 local time, counted in bigint so that the
    -- value does not overflow in 2038 as a plain datediff(second) would.
    set @now = getdate()
    set @days = datediff(day, '19700101', @now)
    set @ts = cast(@days as bigint) * 86400
              + datediff(second, dateadd(day, @days, '19700101'), @now) - 28800
    return @s + case when charindex('?', @s) > 0 then '&' else '?' end
           + '_ts=' + cast(@ts as varchar(20))
end
