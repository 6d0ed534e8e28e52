create procedure {{.AppSchemaName}}.p_unaudit_apply_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @bill_code varchar(100) = '',
    @bill_type_id varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Un-audit applications of the known bill kinds, newest first. The result table keeps only the
    -- application numbers; a page reads the rows it shows.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid)
            select a.UnPostApplyID
            from dbo.UnPostApply a with (nolock)
            inner join {{.AppSchemaName}}.unaudit_bill_type k on k.name = a.BillType
            where (@keywords = '''' or a.UnPostApplyID like ''%'' + @keywords + ''%''
                   or a.BillNo like ''%'' + @keywords + ''%'')
              and (@code = '''' or a.UnPostApplyID like ''%'' + @code + ''%'')
              and (@bill_code = '''' or a.BillNo like ''%'' + @bill_code + ''%'')
              and (@bill_type_id = '''' or k.id = @bill_type_id)
              and (@state not in (0, 1)
                   or (@state = 0 and a.UnPostedDate is null)
                   or (@state = 1 and a.UnPostedDate is not null))
              and (@created_begin = '''' or convert(char(10), a.UnPostApplyDate, 120) >= @created_begin)
              and (@created_end = '''' or convert(char(10), a.UnPostApplyDate, 120) <= @created_end)
            order by a.UnPostApplyDate desc, a.UnPostApplyID desc'
        exec sp_executesql @sql,
            N'@keywords varchar(100), @code varchar(100), @bill_code varchar(100), @bill_type_id varchar(100),
              @state int, @created_begin varchar(10), @created_end varchar(10)',
            @keywords = @keywords, @code = @code, @bill_code = @bill_code, @bill_type_id = @bill_type_id,
            @state = @state, @created_begin = @created_begin, @created_end = @created_end

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    -- A top read over the table's own id: SQL Server 2008 has no offset/fetch.
    set @page = N'select top (@limit) t.id as rptid, a.UnPostApplyID as id, a.UnPostApplyID as code,
            t.id as ordidx, a.BillNo as bill_code, a.BillType as bill_type_name, k.id as bill_type_id,
            a.Remark as remark, convert(char(10), a.UnPostApplyDate, 120) as bill_date,
            convert(char(10), a.UnPostedDate, 120) as unaudited_date,
            case when a.UnPostedDate is null then 0 else 1 end as state,
            a.UnPostApplyUser as cuser_id, cu.UserName as cuser_name,
            a.UnPostedUser as upuser_id, uu.UserName as upuser_name
        from ' + @table + N' t
        inner join dbo.UnPostApply a with (nolock) on a.UnPostApplyID = t.resid
        inner join {{.AppSchemaName}}.unaudit_bill_type k on k.name = a.BillType
        left join dbo.[Right] cu on cu.UserNo = a.UnPostApplyUser
        left join dbo.[Right] uu on uu.UserNo = a.UnPostedUser
        where t.id > @offset
        order by t.id'
    {{template "rpt_page_select" .}}
end
