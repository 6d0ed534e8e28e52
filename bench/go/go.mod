module vantoq.bench/peer

go 1.19
