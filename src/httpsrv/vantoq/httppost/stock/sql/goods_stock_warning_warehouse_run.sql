select w.Warehouse_No warehouse_no, s.goods_no, s.colorid, cast(0 as int) stock,
min(s.LowerLimit) lowlimit, max(s.UpperLimit) uplimit into {{.Table}} from dbo.Warehouse w with (nolock)
inner join dbo.StockAlertSetting s with (nolock) on s.[type] = 'Warehouse' and s.ChannelID = w.Warehouse_No
where isnull(w.ShutOut, 0) = 0 and exists (select 1 from dbo.RightWare r where r.UserNo = ? and (r.Warehouse_No = w.Warehouse_No or r.Warehouse_No = N'全部'))
and exists (select 1 from dbo.vgoodscolor v where v.goods_no = s.goods_no and v.ColorID = s.colorid)
group by w.Warehouse_No, s.goods_no, s.colorid
