{{if .LastYear}}insert into {{.Table}}([date],qty2,amount2,qty,amount) select CONVERT(CHAR(10),DATEADD(YEAR,1,a.CheckDate),120),SUM(b.Quantity),SUM(b.Quantity*b.DiscountPrice),0,0
{{- else}}select CONVERT(CHAR(10),a.CheckDate,120) [date],SUM(b.Quantity) qty,SUM(b.Quantity*b.DiscountPrice) amount,CAST(0 AS INT) qty2,CAST(0 AS DECIMAL(18,2)) amount2 into {{.Table}}{{end}}
from vn_Check a with (nolock) inner join Customer ct with (nolock) on a.Customer_ID=ct.Customer_ID
inner join vn_CheckGoods b with (nolock) on a.CheckID=b.CheckID
inner join Goods g with (nolock) on b.Goods_No=g.Goods_No where a.Posted = 1
AND cast(a.CheckDate as date) >= cast(? as date) AND cast(a.CheckDate as date) <= cast(? as date)
{{- if .Vip}} AND ISNULL(a.Vip_Card,'')<>''{{end}}{{.Terms}}
group by {{if .LastYear}}CONVERT(CHAR(10),DATEADD(YEAR,1,a.CheckDate),120){{else}}CONVERT(CHAR(10),a.CheckDate,120){{end}}
