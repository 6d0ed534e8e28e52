insert into Sorting(SortingID,Warehouse_No,Customer_ID,Sorting_Date,Operator,Remark,[Type],Input_Date,FreightMode,Saleman,OrderID,Flag
{{- if .Posted}}{{if .OldErp}},Posted,PostedDate,PostUser{{else}},Posted,PostedDate,PostedTime,PostUser{{end}}{{end -}}
) values (?,?,?,?,?,?,?,{{if .OldErp}}convert(char(10),getdate(),120){{else}}getdate(){{end}},?,?,?,0
{{- if .Posted}}{{if .OldErp}},1,convert(char(10),getdate(),120),?{{else}},1,getdate(),getdate(),?{{end}}{{end -}}
)
