{{/*
Blocks of the account statement lists (customer, supplier): the rows of a run are gathered in the
temporary table #rows, copied into the staging table r<tag>_tmp and from there, newest first, into
the report table r<tag>, whose identity is the statement order. Nothing outside the blocks
reaches a batch.
*/ -}}

{{- /* The statement's rows before they reach the staging table. */ -}}
{{define "statement_rows_table"}}create table #rows (bill_type varchar(20), bill_id varchar(20), bill_date datetime,
            related_unit_code varchar(100), related_unit_name varchar(100), quantity int, amount decimal(18, 2)){{end -}}

{{- /* The report and staging tables of the run from #rows; @table and @staging hold their names. */ -}}
{{define "statement_report_fill"}}{{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@staging"}}
        set @sql = N'create table ' + @staging + N' (bill_type varchar(20), bill_id varchar(20), bill_date datetime, '
            + N'related_unit_code varchar(100), related_unit_name varchar(100), quantity int, amount decimal(18, 2))'
        exec sp_executesql @sql
        set @sql = N'insert into ' + @staging + N' (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, '
            + N'quantity, amount) select bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, '
            + N'amount from #rows'
        exec sp_executesql @sql
        set @sql = N'create index idx_resid on ' + @staging + N' (bill_date, bill_id)'
        exec sp_executesql @sql
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, bill_type varchar(20), '
            + N'bill_id varchar(20), bill_date datetime, related_unit_code varchar(100), related_unit_name varchar(100), '
            + N'quantity int, amount decimal(18, 2))'
        exec sp_executesql @sql
        set @offset = 0
        set @sql = N'insert into ' + @table + N' (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, '
            + N'quantity, amount) select bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, '
            + N'amount from ' + @staging + N' order by bill_date desc, bill_id desc'
        exec sp_executesql @sql{{end -}}

{{- /* One page of the statement: the @limit rows after @offset (all for a negative limit). */ -}}
{{define "statement_list_page"}}if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) t.id as rptid, t.id as ordidx, t.bill_type, t.bill_id, t.bill_date, '
        + N'{{.}}t.quantity, t.amount from ' + @table + N' t where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}
