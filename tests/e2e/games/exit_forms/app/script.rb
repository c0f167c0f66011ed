# The --eval script; the end-to-end case writes the exit form in its copy.
$tarvik.log_info("script starts")
begin
  exit
ensure
  $tarvik.log_info("script unwinds")
end
$tarvik.log_info("script goes on")
