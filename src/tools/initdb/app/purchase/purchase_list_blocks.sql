{{/*
Blocks of the warehouse purchase receipt and return list procedures. Nothing outside the blocks
reaches a batch.
*/ -}}

{{- /* The filter parameters both lists take, before their own. */ -}}
{{define "purchase_list_parameters"}}@keywords varchar(100) = '',
    @code varchar(100) = '',
    @warehouse_id varchar(100) = '',
    @supplier_id varchar(100) = '',
    @cuser_id varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @bill_begin varchar(10) = '',
    @bill_end varchar(10) = '',
    @version635 bit = 0,
    @erp_version varchar(50) = '',{{end -}}

{{- /* The terms both lists add to @sql after their where clause, over the bill a, its lines' goods
g and the bill number column in @idcol ("a.PuReceiptID"): the filters, the bill's days and state,
the caller's position and the supplier right (a RightSupply row for the bill's supplier or 全部). */ -}}
{{define "purchase_list_terms"}}set @sql = @sql + N' and exists (select 1 from dbo.RightSupply rs with (nolock) '
            + N'where rs.UserNo = @userid and (rs.Supply_No = a.Supply_No or rs.Supply_No = N''全部''))'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (' + @idcol + N' like ''%'' + @keywords + ''%'' or a.Warehouse_No like ''%'' + @keywords + ''%'''
                + N' or a.Supply_No like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> ''
            set @sql = @sql + N' and ' + @idcol + N' like ''%'' + @code + ''%'''
        if isnull(@warehouse_id, '') <> ''
            set @sql = @sql + N' and a.Warehouse_No = @warehouse_id'
        if isnull(@supplier_id, '') <> ''
            set @sql = @sql + N' and a.Supply_No = @supplier_id'
        if isnull(@cuser_id, '') <> ''
            set @sql = @sql + N' and a.Operator = @cuser_id'
        if isnull(@manufacturer_id, '') <> ''
            set @sql = @sql + N' and g.manufacturer = @manufacturer_id'
        if @state in (0, 1)
            set @sql = @sql + N' and isnull(a.Posted, 0) = @state'
        {{template "bill_list_days" .}}
        {{template "bill_list_position_rule" .}}{{end -}}
