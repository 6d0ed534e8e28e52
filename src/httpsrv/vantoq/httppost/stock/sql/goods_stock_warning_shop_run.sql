select c.Customer_ID customer_id, w.Warehouse_No warehouse_no, s.goods_no, s.colorid,
cast(0 as int) stock, cast(0 as int) wstock, cast(0 as int) saleqty, min(s.LowerLimit) lowlimit,
max(s.UpperLimit) uplimit into {{.Table}} from dbo.Customer c with (nolock)
inner join dbo.Warehouse w with (nolock) on w.Warehouse_No = isnull(c.item, '')
inner join dbo.StockAlertSetting s with (nolock) on s.[type] = 'Customer' and s.ChannelID = c.Customer_ID
where isnull(c.shutout, 0) = 0 and exists (select 1 from dbo.RightCust r where r.UserNo = ? and (r.Customer_ID = c.Customer_ID or r.Customer_ID = N'全部'))
and exists (select 1 from dbo.vgoodscolor v where v.goods_no = s.goods_no and v.ColorID = s.colorid)
group by c.Customer_ID, w.Warehouse_No, s.goods_no, s.colorid
