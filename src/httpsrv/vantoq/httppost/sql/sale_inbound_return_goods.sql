select g.{{.Key}} line_key,rtrim(g.Goods_No) id,rtrim(g.Goods_No) code,v.name,{{.UnitPrice}} unit_price,g.BalancePrice price,isnull(g.Explain,'') remark,v.avatar_url,gd.Size_Class size_group_id
from {{.Goods}} g with(nolock) inner join Goods gd with(nolock) on gd.Goods_No=g.Goods_No
left join {{.AppSchemaName}}.v_goods v on v.id=g.Goods_No where g.PuReceiptID=? order by g.{{.Key}}
