insert into ShopTout (ShopToutID, ShopApplyoutID, LoadInMode, LoadOutMode, ToutShop, TinShop, Remark,
Tout_Date, Posted, PostUser, Operator, Input_Date, PostedDate{{if .Mq}}, PostedTime{{end}})
values (?, ?, ?, ?, ?, ?, ?, {{.Today}}, 1, ?, ?, getdate(), {{.PostedDate}}{{if .Mq}}, getdate(){{end}})
