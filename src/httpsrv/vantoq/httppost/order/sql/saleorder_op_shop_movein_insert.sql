insert into ShopTin (ShopTinID, ShopToutID, [Type], ToutShop, TinShop, Remark, Tin_Date, Posted,
PostUser, Operator, Input_Date, PostedDate{{if .Mq}}, PostedTime{{end}})
values (?, ?, 2, ?, ?, ?, {{.Today}}, 1, ?, ?, getdate(), {{.PostedDate}}{{if .Mq}}, getdate(){{end}})
