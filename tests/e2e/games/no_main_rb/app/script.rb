# Schedules nothing: the run would end as soon as this has loaded.
$tarvik.log_info("script ran")
