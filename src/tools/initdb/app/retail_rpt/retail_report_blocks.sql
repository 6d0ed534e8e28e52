{{/*
Blocks of the retail report procedures. Each is text that the procedures share word for word.
*/ -}}

{{- /* The conditions on the shop of a retail bill (its Customer row under the alias ct) that every
retail report applies: the user's shop rights (RightCust, '全部' for all shops) unless @ignoreright,
and the shop list filters, each the name of an id table; NULL or '' leaves a filter out. Appends to
@where, which the caller's statement takes with @userid as a parameter. */ -}}
{{define "retail_shop_conditions"}}if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                and (rc.Customer_ID = ct.Customer_ID or rc.Customer_ID = N''全部''))'
        if isnull(@opn_modes, '') <> ''
            set @where = @where + N' and isnull(ct.Mathod, '''') in (select id from ' + quotename(@opn_modes) + N')'
        if isnull(@shops, '') <> ''
            set @where = @where + N' and ct.Customer_ID in (select id from ' + quotename(@shops) + N')'
        if isnull(@shop_groups, '') <> ''
            set @where = @where + N' and isnull(ct.[group], '''') in (select id from ' + quotename(@shop_groups) + N')'
        if isnull(@regions, '') <> ''
            set @where = @where + N' and isnull(ct.Region, '''') in (select id from ' + quotename(@regions) + N')'
        if isnull(@provinces, '') <> ''
            set @where = @where + N' and isnull(ct.province, '''') in (select id from ' + quotename(@provinces) + N')'
        if isnull(@cities, '') <> ''
            set @where = @where + N' and isnull(ct.city, '''') in (select id from ' + quotename(@cities) + N')'{{end -}}

{{- /* A rate text of at most 20 characters: the division given as the dot, times 100 with two
decimals and '%'. The caller writes the test of the divisor. */ -}}
{{define "retail_rate_text"}}cast(cast({{.}} * 100 as numeric(18, 2)) as varchar(18)) + '%'{{end -}}
