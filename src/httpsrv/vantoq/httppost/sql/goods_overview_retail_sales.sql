select isnull(sum(b.Quantity), 0) as int1,
isnull(sum(case when cast(a.CheckDate as date) between '{{.WeekStart}}' and '{{.Today}}' then b.Quantity end), 0) as int2,
isnull(sum(b.Quantity * b.DiscountPrice), 0) as float1, isnull(sum(b.Quantity * g.UnitPrice), 0) as float2
from {{.Bills}} a inner join {{.Lines}} b on a.CheckID = b.CheckID inner join Goods g on g.Goods_No = b.Goods_No
where a.Posted = 1 and b.Goods_No = ?
