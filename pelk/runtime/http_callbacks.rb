module TARVIK
  class Runtime
    # The Ruby end of one client transfer: the native callbacks keep the
    # state Hash up to date through these methods. Returning false from a
    # header or data callback aborts the transfer (the game sets :cancel, or
    # :max_response_bytes for a bound on the answer's size).
    class HTTPCallbacks
      attr_accessor :state

      def ready(newstate)
        @state = newstate
        return nil if newstate.nil?

        newstate[:cancel] = false
        newstate[:response_headers] = {}
        newstate[:response_data] = ""
        newstate
      end

      def http_response_header(key, value)
        @state[:response_headers][key] = value
        !@state[:cancel]
      end

      # A state with :max_response_bytes stops taking data past that size:
      # the transfer is aborted and :response_too_large set, so an endless
      # answer costs no more memory than the caller allowed.
      def http_response_data(newdata)
        limit = @state[:max_response_bytes]
        if limit && @state[:response_data].bytesize + newdata.bytesize > limit
          @state[:response_too_large] = true
          return false
        end
        @state[:response_data] << newdata
        !@state[:cancel]
      end

      def http_done
        @state = nil
      end
    end
  end
end
