{{/*
Blocks of the shop goods bill list procedures. Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* Inside an N'…' literal of the result query: the user holds a right on the shop in the column
given to the block ("a.TinShop"), a RightCust row for it or for every shop (全部). */ -}}
{{define "shop_right_term"}}exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid '
            + N'and (rc.Customer_ID = {{.}} or rc.Customer_ID = N''全部'')){{end -}}
