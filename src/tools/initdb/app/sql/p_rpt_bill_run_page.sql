create procedure {{.AppSchemaName}}.p_rpt_bill_run_page
    @rpttag varchar(100),
    @offset int = 0,
    @limit int = 50,
    @page_rows nvarchar(300) = null output
{{.WithEncryption}}
as
begin
    set nocount on

    -- The rows of one page of a run kept by bill (bill_run_keep), by @offset and @limit, into a new
    -- global work table whose name goes back in @page_rows: the bills whose rows the page reaches
    -- are found by their first row numbers, and the statement the run kept reads their size rows by
    -- the bills' ranks and numbers them from the first row of the first of them. The caller drops
    -- the table.
    declare @table nvarchar(300), @sql nvarchar(max), @first bigint, @last bigint, @from bigint,
        @o_first bigint, @o_last bigint, @find nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @find = N'select @sql = page_sql from ' + {{template "bill_run_side_texts" .}}
    exec sp_executesql @find, N'@sql nvarchar(max) output', @sql output
    set @page_rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @last = case when @limit < 0 then 9223372036854775807 else cast(@offset as bigint) + @limit end
    set @from = cast(@offset as bigint) + 1
    set @find = N'select @first = max(first_id) from ' + @table + N' where first_id <= @from'
    exec sp_executesql @find, N'@first bigint output, @from bigint', @first output, @from
    -- The bills of the page are a run of ranks; past the last row there is none.
    set @find = N'select @o_first = min(o1), @o_last = max(o1) from ' + @table
        + N' where first_id >= @first and first_id <= @last'
    exec sp_executesql @find, N'@o_first bigint output, @o_last bigint output, @first bigint, @last bigint',
        @o_first output, @o_last output, @first, @last
    set @sql = replace(replace(replace(replace(@sql, N'$page_rows$', quotename(@page_rows)),
        N'$base$', cast(isnull(@first, 1) - 1 as nvarchar(20))),
        N'$o_first$', cast(isnull(@o_first, 0) as nvarchar(20))), N'$o_last$', cast(isnull(@o_last, -1) as nvarchar(20)))
    exec sp_executesql @sql
end
