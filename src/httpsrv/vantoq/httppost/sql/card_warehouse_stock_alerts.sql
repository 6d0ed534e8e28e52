select w.Warehouse_No as warehouse_no, s.goods_no, s.colorid, cast(0 as int) as stock,
min(s.LowerLimit) as lowlimit, max(s.UpperLimit) as uplimit into {{.Table}}
from Warehouse w with (nolock) inner join StockAlertSetting s with (nolock) on s.[type] = 'Warehouse'
and s.ChannelID = w.Warehouse_No inner join vGoodsColor gc with (nolock) on gc.Goods_No = s.goods_no
and gc.ColorID = s.colorid where isnull(w.ShutOut, 0) = 0
