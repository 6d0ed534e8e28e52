{{/*
Blocks of the shop goods bill list procedures. Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* The state and period parameters every shop bill list takes, after its own filters. */ -}}
{{define "shop_bill_period_parameters"}}@state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @bill_begin varchar(10) = '',
    @bill_end varchar(10) = '',{{end -}}

{{- /* Inside an N'…' literal of the result query: the user holds a right on the shop in the column
given to the block ("a.TinShop"), a RightCust row for it or for every shop (全部). */ -}}
{{define "shop_right_term"}}exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid '
            + N'and (rc.Customer_ID = {{.}} or rc.Customer_ID = N''全部'')){{end -}}
