{{/*
Blocks of the shop and stock report procedures (goods retail rank, salesman, shop and member
analyses, stock by place and at one place, the stock card): the shop-mode and shop-right terms and
the page over the result table with joins. The tag check, the reset and the period are those of
paged_report_blocks.sql.
*/ -}}

{{- /* The shop mode of the bill's shop (Customer under the alias c) into @where: 1 own shops and
counters, 2 franchise, wholesale and agency shops, any other value all shops. */ -}}
{{define "shop_mode_term"}}if @shop_mode = 1 set @where = @where + N' and c.Mathod in (N''自营'', N''专柜'')'
        else if @shop_mode = 2 set @where = @where + N' and c.Mathod in (N''加盟'', N''批发'', N''代理'')'{{end -}}

{{- /* The shops the user may see: a RightCust row of @userid for the shop given to the block in
place of the dot, or for 全部; inside a N'…' literal. */ -}}
{{define "retail_shop_right"}}exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                    and (rc.Customer_ID = {{.}} or rc.Customer_ID = N''全部''))
{{- end -}}

{{- /* The brands the user may see, for the goods' brand given in place of the dot; inside a N'…'
literal. */ -}}
{{define "retail_brand_right"}}exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = @userid
                    and (rb.Brand = {{.}} or rb.Brand = N''全部''))
{{- end -}}

{{- /* One page of the run's table @table under the alias given in place of the dot, with the
joins in @joins (nvarchar(max)) for the select list in @page. */ -}}
{{define "shop_report_page"}}if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) ' + @page + N' from ' + @table + N' {{.}}' + @joins + N' where {{.}}.id > @offset order by {{.}}.id'
    {{template "rpt_page_select" .}}{{end -}}

{{- /* One movement kind of the stock card into the staging table @stage: the audited bills of
@head (id @headid, date @datecol, the further head term @cond) with lines @lines and colour rows
@details (joined on @lineid and @detailid), the partner's code @code and name @name from
@partner, the operation text expression @otype, the kind @kind and label @label, and the size sums
@figures; the warehouse, goods and period are parameters, an empty day being no bound. */ -}}
{{define "zk_kind_insert"}}set @sql = N'insert into ' + quotename(@stage) + @keys + N'
            select cast(' + @datecol + N' as date), ' + @otype + N', @kind, @label, rtrim(' + @code + N'), rtrim(' + @name + N'),
                a.' + @headid + N', a.Manual_ID, a.Remark, b.Goods_No, d.ColorID, rtrim(a.Operator), u.UserName' + @figures + N'
            from ' + @head + N' a with (nolock)
            inner join ' + @lines + N' b with (nolock) on a.' + @headid + N' = b.' + @headid + N'
            inner join ' + @details + N' d with (nolock) on b.' + @lineid + N' = d.' + @detailid + @partner + N'
            left join dbo.[Right] u with (nolock) on a.Operator = u.UserNo
            where a.Posted = 1' + @cond + N' and a.Warehouse_No = @warehouse_id and b.Goods_No = @goods_id'
            + case when isnull(@date_begin, '') <> '' then N'
                and cast(' + @datecol + N' as date) > cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N'
                and cast(' + @datecol + N' as date) <= cast(@date_end as date)' else N'' end + N'
            group by cast(' + @datecol + N' as date), rtrim(' + @code + N'), rtrim(' + @name + N'), a.' + @headid + N',
                a.Manual_ID, a.Remark, b.Goods_No, d.ColorID, rtrim(a.Operator), u.UserName'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @kind, @label{{end -}}

{{- /* A goods limit of the structure analysis on the Goods column named in place of the dot (the
parameter of the same name): the marker ^-is-empty-$ asks for an empty attribute, any other
non-empty value for that value. */ -}}
{{define "structure_limit"}}if @{{.}} = '^-is-empty-$' set @limits = @limits + N' and isnull(g.[{{.}}], '''') = '''''
    else if isnull(@{{.}}, '') <> '' set @limits = @limits + N' and g.[{{.}}] = @{{.}}'{{end -}}
