create procedure {{.AppSchemaName}}.p_unaudit_apply_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Un-audit applications of the known bill kinds, newest first, into kxrpt.r<tag> on a reset; a
    -- page reads only that table.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100),
            bill_code varchar(100), bill_type_name nvarchar(100), bill_type_id varchar(100), remark nvarchar(max),
            bill_date char(10), unaudited_date char(10), state int, cuser_id varchar(100), cuser_name nvarchar(100),
            upuser_id varchar(100), upuser_name nvarchar(100))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, bill_code, bill_type_name, bill_type_id, remark, bill_date,
                unaudited_date, state, cuser_id, cuser_name, upuser_id, upuser_name)
            select a.UnPostApplyID, a.BillNo, a.BillType, k.id, a.Remark, convert(char(10), a.UnPostApplyDate, 120),
                convert(char(10), a.UnPostedDate, 120), case when a.UnPostedDate is null then 0 else 1 end,
                a.UnPostApplyUser, cu.UserName, a.UnPostedUser, uu.UserName
            from dbo.UnPostApply a with (nolock)
            inner join {{.AppSchemaName}}.unaudit_bill_type k on k.name = a.BillType
            left join dbo.[Right] cu on cu.UserNo = a.UnPostApplyUser
            left join dbo.[Right] uu on uu.UserNo = a.UnPostedUser
            where 1 = 1'
        {{- template "list_filter_conditions" .}}
        set @sql = @sql + N' order by a.UnPostApplyDate desc, a.UnPostApplyID desc'
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}', {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.resid as id, t.resid as code, t.id as ordidx, t.bill_code, t.bill_type_name,
        t.bill_type_id, t.remark, t.bill_date, t.unaudited_date, t.state, t.cuser_id, t.cuser_name, t.upuser_id,
        t.upuser_name'
    {{template "rpt_table_page" "t"}}
end
