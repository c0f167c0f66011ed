module TARVIK
  class Runtime
    # HTTP for games and the engine: client requests that return a state
    # Hash to poll, the server's pending requests, and starting the
    # development server once the game is ready.
    module HTTP
      PORT_CVAR = "httpserver.port"

      def http_get(url, extra_headers = nil)
        callbacks = HTTPCallbacks.new
        callbacks.ready(@ffi_misc.http_get(callbacks, url, http_header_lines(extra_headers)))
      end

      def http_head(url, extra_headers = nil)
        callbacks = HTTPCallbacks.new
        callbacks.ready(@ffi_misc.http_head(callbacks, url, http_header_lines(extra_headers)))
      end

      def http_post(url, form_fields = nil, extra_headers = nil)
        fields = form_fields && form_fields.map { |k, v| [k.to_s, v.to_s] }.flatten
        callbacks = HTTPCallbacks.new
        callbacks.ready(@ffi_misc.http_post(callbacks, url, http_header_lines(extra_headers), fields))
      end

      def http_post_body(url, body, extra_headers = nil)
        callbacks = HTTPCallbacks.new
        callbacks.ready(@ffi_misc.http_post_body(callbacks, url, http_header_lines(extra_headers), body.to_s))
      end

      def http_put(url, fname, extra_headers = nil)
        callbacks = HTTPCallbacks.new
        callbacks.ready(@ffi_misc.http_put(callbacks, url, http_header_lines(extra_headers), fname))
      end

      # Header lines from an Array of "Name: value" Strings or a Hash.
      def http_header_lines(headers)
        return nil if headers.nil?
        return headers.map { |name, value| "#{name}: #{value}" } if headers.is_a?(Hash)

        headers
      end

      def http_requests
        @http_requests
      end

      def new_http_request(address, method, uri, headers, body, request_pointer)
        request = HTTPRequest.new(self, address, method, uri, headers, body, request_pointer)
        @http_requests << request
        request
      end

      # The native answer comes first: when it raises, the request stays pending.
      def http_respond(req, reqcptr, httpcode, body, headers_hash)
        unless reqcptr.nil?
          lines = (headers_hash || {}).map { |key, value| "#{key}: #{value}" }
          @ffi_misc.http_respond(reqcptr, httpcode.to_i, body.nil? ? nil : body.to_s, lines)
        end
        @http_requests.delete(req)
        nil
      end

      # The port named by the httpserver.port setting (9001 unless set).
      def development_server_port
        port = @ffi_misc.respond_to?(:cvar_get) ? @ffi_misc.cvar_get(PORT_CVAR) : nil
        port.is_a?(Integer) && port > 0 ? port : DEVELOPMENT_SERVER_PORT
      end

      def server_started?
        !!@server_started
      end

      def start_server!(opts = {})
        return nil unless @load_status == :ready
        return nil if @server_started

        port = opts[:port] || DEVELOPMENT_SERVER_PORT
        return nil if @production && !opts[:enable_in_prod]

        @server_started = true
        @ffi_misc.httpserver_init(port.to_i)
        nil
      end
    end
  end
end
