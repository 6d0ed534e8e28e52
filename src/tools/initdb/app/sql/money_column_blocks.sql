{{/*
Blocks of the bill lists whose report spreads the amount over one money column per value of a
column (a pay way, a fee item). Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* From the selection of a new report to its page: the procedure has put the selection of
the bills into @temp in @sql (with the parameters of the bill list filters: keywords, code,
manual_code, state and the created, bill and audited days), the checked output fields into
@fields and @order_names, the order into @order and into @wanted whether the column given in place
of the dot (payway, fee_item) is output. With it, each of its values of the listed bills gets an
amount column "_m_<value>_m_" (@mcols), which a further page finds again in the report. The
procedure declares @sql, @params, @temp, @table, @page, @fields, @order, @mcols, @col_name and
@mvalue. */ -}}
{{define "money_column_report"}}set @params = N'@userid varchar(100), @keywords varchar(100), @code varchar(100), @manual_code varchar(100), '
            + N'@state int, @created_begin varchar(10), @created_end varchar(10), @bill_begin varchar(10), '
            + N'@bill_end varchar(10), @audited_begin varchar(10), @audited_end varchar(10)'
        exec sp_executesql @sql, @params, @userid, @keywords, @code, @manual_code, @state, @created_begin,
            @created_end, @bill_begin, @bill_end, @audited_begin, @audited_end

        set @sql = N'create index idx_code on ' + @temp + N' (code)'
        exec sp_executesql @sql

        if @wanted = 1
        begin
            create table #mvalues (mvalue nvarchar(200))
            set @sql = N'insert into #mvalues (mvalue) select distinct {{.}} from ' + @temp + N' where {{.}} <> '''''
            exec sp_executesql @sql
            declare mvalues cursor local fast_forward for select mvalue from #mvalues order by mvalue
            open mvalues
            fetch next from mvalues into @mvalue
            while @@fetch_status = 0
            begin
                set @col_name = N'_m_' + @mvalue + N'_m_'
                set @sql = N'alter table ' + @temp + N' add ' + quotename(@col_name, N'"') + N' decimal(18, 2) not null default 0'
                exec sp_executesql @sql
                set @sql = N'update ' + @temp + N' set ' + quotename(@col_name, N'"') + N' = amount where {{.}} = @mvalue'
                exec sp_executesql @sql, N'@mvalue nvarchar(200)', @mvalue
                set @mcols = @mcols + N', a.' + quotename(@col_name)
                fetch next from mvalues into @mvalue
            end
            close mvalues
            deallocate mvalues
            drop table #mvalues
        end

        if @order = N'' set @order = @fields
        set @sql = N'select row_number() over (order by ' + @order + N', a.code) as id, a.code as resid, ' + @fields + @mcols
            + N' into ' + @table + N' from ' + @temp + N' a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id); drop table ' + @temp
        exec sp_executesql @sql
    end
    else if @wanted = 1
    begin
        -- The money columns the report was built with.
        declare cols cursor local fast_forward for
            select name from sys.columns where object_id = object_id(@table) and name like N'[_]m[_]%[_]m[_]' order by column_id
        open cols
        fetch next from cols into @col_name
        while @@fetch_status = 0
        begin
            set @mcols = @mcols + N', a.' + quotename(@col_name)
            fetch next from cols into @col_name
        end
        close cols
        deallocate cols
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields + @mcols, N'a.[', N't.[')
    {{template "rpt_table_page" "t"}}{{end -}}
