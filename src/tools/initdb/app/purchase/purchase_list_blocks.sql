{{/*
Blocks of the warehouse purchase receipt and return list procedures. Nothing outside the blocks
reaches a batch.
*/ -}}

{{- /* The terms both lists add to @sql after their where clause, over the bill a and its lines'
goods g: the supplier right (a RightSupply row for the bill's supplier or 全部), the filters and
the caller's position. */ -}}
{{define "purchase_list_terms"}}set @sql = @sql + N' and exists (select 1 from dbo.RightSupply rs with (nolock) '
            + N'where rs.UserNo = @userid and (rs.Supply_No = a.Supply_No or rs.Supply_No = N''全部''))'
        {{template "list_filter_conditions" .}}
        {{template "bill_list_position_rule" .}}{{end -}}
