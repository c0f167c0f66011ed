# The --eval file. The end-to-end case saves a fixed copy over it.
$tarvik.log_info("setup starts")
raise "setup breaks"
