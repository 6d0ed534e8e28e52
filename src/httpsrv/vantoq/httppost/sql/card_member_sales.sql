select isnull(sum(b.DiscountPrice * b.Quantity), 0) as float1, count(distinct a.CheckID) as int1
from vn_Check a with (nolock) inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
where a.Posted = 1
