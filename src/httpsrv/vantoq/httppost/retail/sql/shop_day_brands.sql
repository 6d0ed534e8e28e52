select rtrim(g.Brand) brand, sum(b.Quantity) quantity
from vn_Check a
inner join vn_CheckGoods b on b.CheckID = a.CheckID
inner join Goods g on g.Goods_No = b.Goods_No
where a.Posted = 1 and a.Customer_ID = ? and datediff(day, a.CheckDate, ?) = 0
group by rtrim(g.Brand)
order by rtrim(g.Brand)
