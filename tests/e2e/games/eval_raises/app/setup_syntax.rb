# The --eval file that does not compile. The end-to-end case saves a fixed copy over it.
$tarvik.log_info("setup starts"
