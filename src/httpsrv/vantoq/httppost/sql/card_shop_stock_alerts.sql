select c.Customer_ID as customer_id, w.Warehouse_No as warehouse_no, s.goods_no, s.colorid,
cast(0 as int) as stock, cast(0 as int) as wstock, min(s.LowerLimit) as lowlimit, max(s.UpperLimit) as uplimit
into {{.Table}}
from Customer c with (nolock) inner join Warehouse w with (nolock) on w.Warehouse_No = isnull(c.item, '')
inner join StockAlertSetting s with (nolock) on s.[type] = 'Customer' and s.ChannelID = c.Customer_ID
inner join vGoodsColor gc with (nolock) on gc.Goods_No = s.goods_no and gc.ColorID = s.colorid
where isnull(c.ShutOut, 0) = 0
