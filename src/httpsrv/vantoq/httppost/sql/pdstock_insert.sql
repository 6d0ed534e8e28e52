insert into PdStock(PdStockID,{{.Place}},PdTimes,PdStock_Date,Operator,Remark,[Type],Input_Date)
values(?,?,?,?,?,?,{{.Type}},{{.EntryTime}})
