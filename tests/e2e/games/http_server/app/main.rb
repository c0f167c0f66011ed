# Answers a few routes of its own and leaves the rest to the development
# pages. Client requests listed in app/client_targets.txt ("name method url"
# per line) start at tick 30; each result is logged as "CLIENT name code=..".
BIG_BODY = "0123456789abcdef" * (4 * 1024 * 1024 / 16)

def answer(req)
  case req.uri
  when "/hello"
    req.respond(200, "hello\n", { "Content-Type" => "text/plain" })
  when "/echo"
    body = req.raw_body
    req.respond(200, "#{body.bytesize} #{body.byteslice(0, 8).inspect}\n", { "Content-Type" => "text/plain" })
  when "/big"
    req.respond(200, BIG_BODY, { "Content-Type" => "application/octet-stream" })
  when "/headers"
    req.respond(200, req.headers.map { |k, v| "#{k}=#{v}" }.join("\n") + "\n", { "Content-Type" => "text/plain" })
  when "/twice"
    req.respond(200, "first\n", { "Content-Type" => "text/plain" })
    req.respond(200, "second\n", { "Content-Type" => "text/plain" })
  when "/bad_header"
    begin
      req.respond(200, "x", { "X-Evil" => "a\r\nSet-Cookie: b" })
    rescue ArgumentError => e
      req.respond(200, "refused: #{e.message}\n", { "Content-Type" => "text/plain" })
    end
  when "/body"
    req.respond(200, req.body, { "Content-Type" => "text/plain" })
  when "/content_type"
    req.respond(200, "#{req.headers['Content-Type']}\n", { "Content-Type" => "text/plain" })
  when "/loop"
    req.respond(302, "again\n", { "Location" => "/loop", "Content-Type" => "text/plain" })
  when "/status_999"
    req.respond(999, "odd\n", { "Content-Type" => "text/plain" })
  when "/quit"
    req.respond(200, "bye\n", { "Content-Type" => "text/plain" })
    $tarvik.request_quit
  end
end

def start_clients(args)
  text = $tarvik.read_file("app/client_targets.txt") || ""
  args.state.clients = text.split("\n").map(&:strip).reject(&:empty?).map do |line|
    name, method, url = line.split(" ", 3)
    state = case method
            when "HEAD" then $tarvik.http_head(url)
            when "POST" then $tarvik.http_post(url, { "field" => "value" })
            when "BODY" then $tarvik.http_post_body(url, "a\0b\0c", ["Content-Type: application/octet-stream"])
            when "PUT" then $tarvik.http_put(url, "app/client_targets.txt")
            when "CANCEL"
              state = $tarvik.http_get(url)
              state[:cancel] = true if state
              state
            else $tarvik.http_get(url, ["Authorization: Bearer very-secret"])
            end
    puts "CLIENT #{name} start=#{state.nil? ? 'nil' : 'ok'}"
    [name, state]
  end
end

def report_clients(args)
  (args.state.clients || []).each do |entry|
    name, state = entry
    next if state.nil? || !state[:complete] || entry[2]

    entry << true
    puts "CLIENT #{name} code=#{state[:http_response_code]} bytes=#{state[:response_data].length} " \
         "data=#{state[:response_data][0, 40].inspect}"
  end
end

def tick(args)
  args.inputs.http_requests.each { |req| answer(req) }
  start_clients(args) if args.state.tick_count == 30
  report_clients(args)
  args.outputs.labels << { x: 640, y: 360, text: "serving", alignment_enum: 1 }
end
