select rtrim(v.goods_no) goods_no, v.price, rtrim(v.colorid) color_id, rtrim(isnull(c.color, '')) color_name,
v.[size], sum(v.quantity) quantity, rtrim(g.Size_Class) size_group_id into {{.Into}}
from {{.Cells}} v inner join Goods g on g.Goods_No = v.goods_no
left join vgoodscolor c on c.goods_no = v.goods_no and c.colorid = v.colorid
group by rtrim(v.goods_no), v.price, rtrim(v.colorid), rtrim(isnull(c.color, '')), v.[size], rtrim(g.Size_Class)
having sum(v.quantity) > 0
