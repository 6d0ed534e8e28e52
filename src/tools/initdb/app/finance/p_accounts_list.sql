create procedure {{.AppSchemaName}}.p_accounts_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @accounts varchar(100) = '',
    @bank varchar(100) = '',
    @accounts_name varchar(100) = '',
    @rawoutfields varchar(100) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The ERP's bank accounts (DictAccounts) in the order bank, account number; the report keeps
    -- their ids, every page reads the accounts afresh.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)

    {{template "rpttag_check" .}}
    if len(@rpttag) <> 32 or @rpttag like '%[^0-9a-f]%'
    begin
        raiserror(N'Rpttag不能包含特殊字符', 16, 1)
        return
    end
    {{template "temp_name_check" "@resdata"}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, resid varchar(100))'
        exec sp_executesql @sql
        set @sql = N'insert into ' + @table + N' (resid) select a.ID from dbo.DictAccounts a with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.Accounts like ''%'' + @keywords + ''%'' or a.Bank like ''%'' + @keywords + ''%'''
                + N' or a.AccountsName like ''%'' + @keywords + ''%'')'
        if isnull(@accounts, '') <> '' set @sql = @sql + N' and a.Accounts like ''%'' + @accounts + ''%'''
        if isnull(@bank, '') <> '' set @sql = @sql + N' and a.Bank like ''%'' + @bank + ''%'''
        if isnull(@accounts_name, '') <> '' set @sql = @sql + N' and a.AccountsName like ''%'' + @accounts_name + ''%'''
        set @sql = @sql + N' order by a.Bank, a.Accounts'
        exec sp_executesql @sql, N'@keywords varchar(100), @accounts varchar(100), @bank varchar(100), @accounts_name varchar(100)',
            @keywords, @accounts, @bank, @accounts_name
        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) t.id as rptid, t.id as ordidx, t.resid as id, d.Accounts as accounts, '
        + N'd.AccountsName as accounts_name, d.Bank as bank, 1 as state from ' + @table
        + N' t left join dbo.DictAccounts d with (nolock) on d.ID = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
